#!/usr/bin/env bash
# completiontest.sh SHELL HOST COMPLETION_DIR: the completion for SHELL offers every option the
# host's --help-all lists, and nothing of the host's after -e (the program's words), but for an
# -e that is an option's value. Exits 77 when SHELL is not installed.
set -uo pipefail
shell=$1 host=$2
dir=$(cd "$3" && pwd) || exit 2

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
skip() {
    echo "SKIP: $*"
    exit 77
}

# Each line of the help that starts with options: its option column, split at the commas.
mapfile -t options < <("$host" --help-all | sed -nE 's/^ +(-.*)$/\1/p' | sed -E 's/  .*//' |
    tr ',' '\n' | awk '$1 ~ /^-/ { print $1 }' | sort -u)
[ ${#options[@]} -gt 30 ] || fail "--help-all lists only ${#options[@]} options: ${options[*]}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir folder && touch folder-file

case $shell in
bash)
    loader=/usr/share/bash-completion/bash_completion
    [ -r "$loader" ] || skip "bash-completion is not installed"
    # complete WORDS...: COMPREPLY for the last word, one a line (a folder without its slash).
    cat >"$scratch/complete.bash" <<'SCRIPT'
source "$1"
source "$2"
shift 2
# Outside a real completion compopt only complains.
compopt() { builtin compopt "$@" 2>/dev/null || true; }
spec=$(complete -p mouseactions-host) || exit 3
[[ $spec == *"-F "* ]] || exit 3
function=${spec##*-F }
function=${function%% *}
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE="${COMP_WORDS[*]}"
COMP_POINT=${#COMP_LINE}
COMPREPLY=()
"$function" mouseactions-host "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
SCRIPT
    complete() {
        bash "$scratch/complete.bash" "$loader" "$dir/mouseactions-host" mouseactions-host "$@" |
            sed 's:/$::'
    }
    ;;
zsh)
    command -v zsh >/dev/null || skip "zsh is not installed"
    zsh -n "$dir/_mouseactions-host" || fail "_mouseactions-host does not parse"
    # zsh completes only in its line editor: the file must name every option in an
    # _arguments spec, and hand what follows -e to _normal.
    for option in "${options[@]}"; do
        grep -qE -- "['{,)]${option}[]=+,}[]" "$dir/_mouseactions-host" ||
            fail "_mouseactions-host does not offer $option"
    done
    grep -qE -- "-e\[[^]]*\]:program:[^:]*:\*::[^:]*:_normal'" "$dir/_mouseactions-host" ||
        fail "_mouseactions-host does not hand the words after -e to the program's completion"
    [ $failures -eq 0 ] && echo "zsh completion: ${#options[@]} options"
    exit $((failures > 0))
    ;;
fish)
    command -v fish >/dev/null || skip "fish is not installed"
    complete() {
        fish --no-config -c 'source $argv[1]; complete -C"$argv[2..-1]"' \
            "$dir/mouseactions-host.fish" "mouseactions-host $*" | cut -f1 | sed 's:/$::'
    }
    ;;
*)
    echo "usage: completiontest.sh bash|zsh|fish HOST COMPLETION_DIR" >&2
    exit 2
    ;;
esac

# expect WORDS... -- offers|lacks CANDIDATE...
expect() {
    local words=() how candidate offered
    while [ "$1" != -- ]; do words+=("$1"); shift; done
    how=$2
    shift 2
    offered=$(complete "${words[@]}") || { fail "completing '${words[*]}' failed"; return; }
    for candidate in "$@"; do
        if grep -qxF -- "$candidate" <<<"$offered"; then
            [ "$how" = lacks ] && fail "'${words[*]}' offers $candidate"
        else
            [ "$how" = offers ] && fail "'${words[*]}' does not offer $candidate"
        fi
    done
}

expect - -- offers "${options[@]}"
expect --ver -- offers --version --verbose
expect -geo -- offers -geometry
expect -e ls -geo -- lacks -geometry
expect -e ls --ho -- lacks --hold
expect -display :1 -e ls -- -- lacks --hold --help
expect --title -e -geo -- offers -geometry
expect -e bas -- offers bash
expect --working-directory fol -- offers folder
expect --working-directory fol -- lacks folder-file

[ $failures -eq 0 ] && echo "$shell completion: ${#options[@]} options"
exit $((failures > 0))
