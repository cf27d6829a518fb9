# words: word counts and the most frequent word of a generated 200 KB text.
use strict; use warnings;
my @vocabulary = qw(alpha beta gamma delta epsilon zeta eta theta iota kappa);
my $seed = 7;
my @parts;
my $size = -1;
while ($size < 200000) {
    $seed = ($seed * 1103515245 + 12345) % 2147483648;
    my $word = $vocabulary[$seed % 10] . ($seed % 13);
    push @parts, $word;
    $size += length($word) + 1;
}
my $text = join " ", @parts;
my (%counts, $total);
for (1 .. 120) {
    %counts = ();
    $total = 0;
    while ($text =~ /([a-z0-9]+)/g) {
        $total++;
        $counts{$1}++;
    }
}
my ($best, $best_count) = (undef, 0);
for my $word (sort keys %counts) {
    ($best, $best_count) = ($word, $counts{$word}) if $counts{$word} > $best_count;
}
print "$total $best $best_count\n";
