# objects: reading and updating object fields in a loop (a TclOO object's variables, read
# and written by a method).
oo::class create Point {
    variable x y hits
    constructor {} { set x 0; set y 0; set hits 0 }
    method run {count} {
        for {set k 0} {$k < $count} {incr k} {
            set x [expr {$x + 1}]
            set y [expr {$y + $x % 7}]
            set hits [expr {$hits + 1}]
        }
        return [expr {$x + $y + $hits}]
    }
}
set p [Point new]
puts [$p run 10000000]
