# Bash completion for boxgrid and cellpull: their "/" options (in the letter case typed),
# the long options, the values of the options that take a letter, and file names.
# The same file is installed under both program names.

# The option words of program $1, one per line.
_boxgrid_option_words() {
  if [[ $1 == cellpull ]]; then
    printf '%s\n' /EXT=. /CONT= /WIDTH= /WID= /LEN= /LENGTH= /WRAP /-WRAP /DEBUG /-DEBUG \
      /ALL /-ALL /QUIET '/?' /HELP
    printf '%s\n' --ext=. --continuation= --width= --wrap --no-wrap --debug --no-debug \
      --all --quiet --help --version
  else
    printf '%s\n' /EXT=. /BORDER= /BORDERS= /ALIGN= /ALIGNH= /ALIGNN= /ALIGNS= /RULE= \
      /WIDTH= /WID= /LEN= /LENGTH= /PAGE= /PAGEW= /EJECT /-EJECT /BUFF= /CONT= /DEBUG \
      /-DEBUG /UTF8 /-UTF8 /LF /-LF /TSV /CSV /CSV= /HTML /QUIET /I /-I '/?' '/?&H' /HELP
    printf '%s\n' --columns= --adjust= --border= --rule= --align= --align-header= \
      --align-numbers= --align-stubs= --width= --page= --page-width= --eject --no-eject \
      --buffer= --continuation= --ext=. --debug --no-debug --init= --no-init --help \
      --help=codes --utf8 --no-utf8 --lf --no-lf --tsv --csv --csv= --html --quiet --version
  fi
}

# The values of option $1 (upper-cased, up to its "="), one per line.
_boxgrid_option_values() {
  case $1 in
    /BORDER | /BORDERS | --BORDER) printf '%s\n' D S T B N DV SV TV ;;
    /ALIGN | /ALIGNH | /ALIGNS | --ALIGN | --ALIGN-HEADER | --ALIGN-STUBS) printf '%s\n' R L C J ;;
    /ALIGNN | --ALIGN-NUMBERS) printf '%s\n' R L C J D ;;
    --HELP) echo codes ;;
  esac
}

# The file names that begin with $2, each after the prefix $1, directories with a "/".
_boxgrid_file_words() {
  local name
  while IFS= read -r name; do
    [[ -d $name ]] && name+=/
    printf '%s\n' "$1$name"
  done < <(compgen -f -- "$2")
}

# The candidates on standard input that match the word $1, ignoring letter case, each
# carrying on in the case of the word as typed (of its value, after an "=").
_boxgrid_matching() {
  local word=$1 upper=${1^^} candidate rest
  local typed=${word##*=}
  while IFS= read -r candidate; do
    [[ ${candidate^^} == "$upper"* ]] || continue
    rest=${candidate:${#word}}
    if [[ $typed == *[[:lower:]]* ]]; then
      rest=${rest,,}
    elif [[ $typed == *[[:upper:]]* ]]; then
      rest=${rest^^}
    fi
    printf '%s\n' "$word$rest"
  done
}

_boxgrid_complete() {
  local program=${1##*/} cur=${COMP_LINE:0:COMP_POINT} i files_only=0
  cur=${cur##*[[:blank:]]}
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -- ]] && files_only=1
  done
  [[ $cur == [-/]* ]] || files_only=1
  local -a found=()
  if ((files_only)); then
    mapfile -t found < <(compgen -f -- "$cur")
    compopt -o filenames 2>/dev/null
  else
    local upper=${cur^^} key value
    if [[ $upper == --INIT=* ]]; then
      mapfile -t -O "${#found[@]}" found < <(_boxgrid_file_words "${cur:0:7}" "${cur:7}")
    elif [[ $upper == /I* && $cur != /*/* ]]; then
      mapfile -t -O "${#found[@]}" found < <(_boxgrid_file_words "${cur:0:2}" "${cur:2}")
    fi
    if [[ $cur == *=* ]]; then
      key=${cur%%=*}
      mapfile -t -O "${#found[@]}" found < <(_boxgrid_option_values "${key^^}" |
        while IFS= read -r value; do printf '%s\n' "$key=$value"; done |
        _boxgrid_matching "$cur")
    fi
    mapfile -t -O "${#found[@]}" found < <(_boxgrid_option_words "$program" |
      _boxgrid_matching "$cur")
    [[ $cur == /* ]] && mapfile -t -O "${#found[@]}" found < <(_boxgrid_file_words "" "$cur")
  fi
  # Readline replaces only the text after the last word-break character ("=", ":"...).
  local keep=0 j word
  for ((j = ${#cur} - 1; j >= 0; j--)); do
    if [[ $COMP_WORDBREAKS == *"${cur:j:1}"* ]]; then
      keep=$((j + 1))
      break
    fi
  done
  COMPREPLY=()
  local -A seen=()
  for word in "${found[@]}"; do
    word=${word:keep}
    [[ -n $word && -z ${seen[$word]} ]] || continue
    seen[$word]=1
    COMPREPLY+=("$word")
  done
  if ((!files_only && ${#COMPREPLY[@]} == 1)); then
    # Without the filenames option nothing is quoted, and "?" would be a pattern to the
    # shell, "&" a command separator; a word still to be continued takes no blank.
    COMPREPLY[0]=$(printf '%q' "${COMPREPLY[0]}")
    [[ ${COMPREPLY[0]} == *[=/.] ]] && compopt -o nospace 2>/dev/null
  fi
  return 0
}
complete -F _boxgrid_complete boxgrid cellpull
