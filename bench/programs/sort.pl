# sort: ten blocks of 200000 pseudo-random integers, each sorted, with a checksum.
use strict; use warnings;
my $seed = 12345;
my $checksum = 0;
for (1 .. 10) {
    my @values;
    for (1 .. 200000) {
        $seed = ($seed * 1103515245 + 12345) % 2147483648;
        push @values, $seed % 1000000;
    }
    my @sorted = sort { $a <=> $b } @values;
    for (my $i = 0; $i < 200000; $i += 100) {
        $checksum = ($checksum + $sorted[$i]) % 1000000007;
    }
}
print "$checksum\n";
