# The benchmark game: N moves of the four knights out and back, each a left click on the piece
# and a right click on its target (judged, accepted, the board redrawn), two polls between
# commands (with one, a click's press and release can fall between two reads of the mouse).
# With REFUSE_AT set, rook a1 to a3 (blocked by its own pawn) follows that move.
# Sourced by the measurement scripts:  gx_knight_moves N [REFUSE_AT] >game.script
gx_knight_moves() {
    local knights=("6 7 5 5" "6 0 5 2" "1 7 2 5" "1 0 2 2" "5 5 6 7" "5 2 6 0" "2 5 1 7" "2 2 1 0")
    local fc fr tc tr
    echo "gap 2"
    for ((i = 0; i < $1; i++)); do
        read -r fc fr tc tr <<<"${knights[i % 8]}"
        # The middle of square (c, r): pixel (141 + 20c, 30 + 20r); x in driver units is twice that.
        printf 'move %d %d\nclick left\nmove %d %d\nclick right\n' $((282 + 40 * fc)) \
            $((30 + 20 * fr)) $((282 + 40 * tc)) $((30 + 20 * tr))
        if [ -n "${2:-}" ] && [ "$i" -eq "$2" ]; then
            printf 'move 282 170\nclick left\nmove 282 130\nclick right\n'
        fi
    done
}
