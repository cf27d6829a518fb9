# wordfreq: word counts of a generated 7 MB text in a dict.
proc main {} {
    set vocabulary {alpha beta gamma delta epsilon zeta eta theta iota kappa}
    set seed 7
    set parts {}
    for {set i 0} {$i < 800000} {incr i} {
        set seed [expr {($seed * 1103515245 + 12345) % 2147483648}]
        set bits [expr {$seed >> 16}]
        lappend parts [lindex $vocabulary [expr {$bits % 10}]][expr {($bits >> 4) % 900}]
    }
    set text [join $parts " "]
    set counts [dict create]
    set total 0
    foreach word [split $text " "] {
        incr total
        dict incr counts $word
    }
    set best ""
    set best_count 0
    dict for {word count} $counts {
        if {$count > $best_count || ($count == $best_count && [string compare $word $best] < 0)} {
            set best $word
            set best_count $count
        }
    }
    puts "$total [dict size $counts] $best $best_count"
}
main
