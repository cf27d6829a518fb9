# wordfreq: word counts of a generated 7 MB text in a hash.
use strict; use warnings;
my @vocabulary = qw(alpha beta gamma delta epsilon zeta eta theta iota kappa);
my $seed = 7;
my @parts;
for (1 .. 800000) {
    $seed = ($seed * 1103515245 + 12345) % 2147483648;
    my $bits = $seed >> 16;
    push @parts, $vocabulary[$bits % 10] . (($bits >> 4) % 900);
}
my $text = join " ", @parts;
my %counts;
my $total = 0;
for my $word (split / /, $text) {
    $total++;
    $counts{$word}++;
}
my ($best, $best_count) = (undef, 0);
while (my ($word, $count) = each %counts) {
    if ($count > $best_count || ($count == $best_count && $word lt $best)) {
        ($best, $best_count) = ($word, $count);
    }
}
print "$total ", scalar(keys %counts), " $best $best_count\n";
