# Prints the candidates zsh's completion system offers for a command line,
# one per line. An interactive zsh runs in a pseudo-terminal (zpty) with
# compinit and the script loaded; the line is typed followed by a Tab.
# compadd is wrapped so that the matches it would add (after zsh's own
# matching against the current word) are printed instead.
# Usage: zsh -f complete.zsh SCRIPT LINE
zmodload zsh/zpty zsh/zselect || exit 1
script=$1
line=$2

# Reads from the terminal until the output holds `pattern`; gives up after
# ten seconds so that a wedged shell fails the test instead of hanging it.
output=''
await() {
  local chunk tries=0
  while [[ $output != *$1* ]]; do
    if zpty -r -t shell chunk 2>/dev/null; then
      output+=$chunk
    else
      (( ++tries > 200 )) && { print -u2 "zsh did not answer; output so far: $output"; exit 1 }
      zselect -t 5
    fi
  done
}

zpty shell zsh -f -i || exit 1
# The prompt is spelled so that the echo of this line does not contain it.
zpty -w shell "PS1='REA''DY> '; autoload -Uz compinit; compinit -u -D; source ${(q)script}"
await 'READY> '
output=''
zpty -w shell 'compadd() { if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi; local -a hits; builtin compadd -A hits "$@"; local h; for h in $hits; do print -r -- "<HIT>$h</HIT>"; done; }'
await 'READY> '
output=''
zpty -w -n shell "$line"$'\t'
# Clear the line, then have the shell compute a marker that the typed text
# itself does not contain.
zpty -w shell $'\C-u'"print \$((6*7))-DONE"
await '42-DONE'
zpty -d shell
print -r -- ${(F)${(u)${(M)${(s:</HIT>:)output}:#*<HIT>*}##*<HIT>}} | sort -u
