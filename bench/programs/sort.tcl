# sort: ten blocks of 200000 pseudo-random integers, each sorted, with a checksum.
proc main {} {
    set seed 12345
    set checksum 0
    for {set round 0} {$round < 10} {incr round} {
        set values {}
        for {set k 0} {$k < 200000} {incr k} {
            set seed [expr {($seed * 1103515245 + 12345) % 2147483648}]
            lappend values [expr {$seed % 1000000}]
        }
        set values [lsort -integer $values]
        for {set i 0} {$i < 200000} {incr i 100} {
            set checksum [expr {($checksum + [lindex $values $i]) % 1000000007}]
        }
    }
    puts $checksum
}
main
