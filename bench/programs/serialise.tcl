# serialise: 20000 small mixed lists written to text and read back. Tcl's own serialised
# form is a list's string. Tcl keeps a value's last text or list form and would skip the
# work, so every round writes fresh lists (whose numbers and names keep their cached text)
# and reads every element list back.
proc main {} {
    set items {}
    for {set i 1} {$i <= 20000} {incr i} {
        lappend items [list $i "item$i" [list [expr {$i % 7}] [expr {$i * 2}]] [expr {$i % 2 == 0}]]
    }
    set total 0
    for {set round 0} {$round < 24} {incr round} {
        # a fresh list of fresh element lists, so that the text is built anew
        set fresh {}
        foreach item $items {
            lassign $item number name pair flag
            lappend fresh [list $number $name [lrange $pair 0 end] $flag]
        }
        set text [string range $fresh 0 end]
        set back [lrange $text 0 end]
        foreach item $back { llength [lindex $item 2] }
        incr total [llength $back]
    }
    set sum 0
    foreach item $back { incr sum [lindex $item 2 1] }
    puts "$total $sum"
}
main
