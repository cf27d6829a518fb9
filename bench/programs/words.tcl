# words: word counts and the most frequent word of a generated 200 KB text.
proc main {} {
    set vocabulary {alpha beta gamma delta epsilon zeta eta theta iota kappa}
    set seed 7
    set parts {}
    set size -1
    while {$size < 200000} {
        set seed [expr {($seed * 1103515245 + 12345) % 2147483648}]
        set word [lindex $vocabulary [expr {$seed % 10}]][expr {$seed % 13}]
        lappend parts $word
        incr size [expr {[string length $word] + 1}]
    }
    set text [join $parts " "]
    for {set round 0} {$round < 120} {incr round} {
        set counts [dict create]
        set total 0
        foreach word [regexp -all -inline {[a-z0-9]+} $text] {
            incr total
            dict incr counts $word
        }
    }
    set best ""
    set best_count 0
    foreach word [lsort [dict keys $counts]] {
        set count [dict get $counts $word]
        if {$count > $best_count} { set best $word; set best_count $count }
    }
    puts "$total $best $best_count"
}
main
