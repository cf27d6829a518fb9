# loops: nested counting loops with integer arithmetic and comparisons.
use strict; use warnings;
my $total = 0;
for my $i (1 .. 18000) {
    for my $j (1 .. 1000) {
        $total += $j if ($i + $j) % 3 == 0;
    }
}
print "$total\n";
