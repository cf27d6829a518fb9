# objects: reading and updating object fields in a loop (a blessed hash).
use strict; use warnings;
package Point { sub new { return bless {x => 0, y => 0, hits => 0}, shift; } }
my $p = Point->new;
for (1 .. 10000000) {
    $p->{x} = $p->{x} + 1;
    $p->{y} = $p->{y} + $p->{x} % 7;
    $p->{hits} = $p->{hits} + 1;
}
print $p->{x} + $p->{y} + $p->{hits}, "\n";
