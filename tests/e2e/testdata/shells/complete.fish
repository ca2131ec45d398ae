# Prints the candidates fish offers for a command line, one per line.
# Usage: fish --no-config complete.fish SCRIPT LINE
source $argv[1]; or exit 1
complete --do-complete=$argv[2] | string replace -r '\t.*' '' | sort -u
