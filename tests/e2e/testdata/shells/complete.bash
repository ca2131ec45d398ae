# Prints the candidates bash offers for a command line, one per line.
# Usage: bash --norc --noprofile complete.bash SCRIPT LINE
# The line is split into words as readline does for plain words; a trailing
# blank starts a new, empty word. The registered function is found with
# `complete -p`, as bash itself would find it.
source "$1" || exit 1
line=$2
registration=$(complete -p tarn) || exit 1
[[ $registration =~ -F\ ([^ ]+) ]] || { echo "no completion function registered: $registration" >&2; exit 1; }
function=${BASH_REMATCH[1]}
read -ra COMP_WORDS <<<"$line"
[[ $line == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE=$line
COMP_POINT=${#line}
COMPREPLY=()
"$function" tarn "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort -u
exit 0
