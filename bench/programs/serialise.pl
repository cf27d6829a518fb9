# serialise: 20000 small mixed lists frozen and thawed with Storable, Perl's own serialiser
# (binary; Data::Dumper read back by eval is about ten times slower).
use strict; use warnings;
use Storable qw(freeze thaw);
my @items;
for my $i (1 .. 20000) {
    push @items, [$i, "item$i", [$i % 7, $i * 2], ($i % 2 == 0 ? 1 : 0)];
}
my ($total, $back) = (0, undef);
for (1 .. 24) {
    my $text = freeze(\@items);
    $back = thaw($text);
    $total += scalar @$back;
}
my $sum = 0;
$sum += $_->[2][1] for @$back;
print "$total $sum\n";
