# strmix: text built from integers and short texts.
proc main {} {
    set out ""
    set total 0
    for {set i 1} {$i <= 1500000} {incr i} {
        append out [expr {$i % 1000}]
        append out ","
        set line "k$i=[expr {$i * 2}]"
        append out "v[expr {$i % 97}]"
        append out "\"ab\""
        incr total [expr {[string length $i] + [string length $line]}]
    }
    puts "[string length $out] $total"
}
main
