# strings: a long string built from small pieces.
proc main {} {
    set s ""
    for {set i 1} {$i <= 16000000} {incr i} {
        append s "ab"
        if {$i % 7 == 0} { append s "c" }
    }
    puts [string length $s]
}
main
