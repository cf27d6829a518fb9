# calls: many calls of a small three-argument function.
use strict; use warnings;
sub combine { my ($a, $b, $c) = @_; return $a + $b - $c; }
my $total = 0;
for my $i (1 .. 8000000) { $total = combine($total, $i, 3); }
print "$total\n";
