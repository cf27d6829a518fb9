# strmix: text built from integers and short texts.
use strict; use warnings;
my $out = "";
my $total = 0;
for my $i (1 .. 1500000) {
    $out .= $i % 1000;
    $out .= ",";
    my $line = "k$i=" . ($i * 2);
    $out .= "v" . ($i % 97);
    $out .= '"ab"';
    $total += length("$i") + length($line);
}
print length($out), " $total\n";
