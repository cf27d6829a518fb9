# strings: a long string built from small pieces.
use strict; use warnings;
my $s = "";
for my $i (1 .. 16000000) {
    $s .= "ab";
    $s .= "c" if $i % 7 == 0;
}
print length($s), "\n";
