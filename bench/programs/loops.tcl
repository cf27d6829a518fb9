# loops: nested counting loops with integer arithmetic and comparisons (in a proc, so that
# the body is compiled).
proc main {} {
    set total 0
    for {set i 1} {$i <= 18000} {incr i} {
        for {set j 1} {$j <= 1000} {incr j} {
            if {($i + $j) % 3 == 0} { incr total $j }
        }
    }
    puts $total
}
main
