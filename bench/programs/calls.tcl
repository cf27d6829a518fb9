# calls: many calls of a small three-argument function.
proc combine {a b c} { expr {$a + $b - $c} }
proc main {} {
    set total 0
    for {set i 1} {$i <= 8000000} {incr i} { set total [combine $total $i 3] }
    puts $total
}
main
