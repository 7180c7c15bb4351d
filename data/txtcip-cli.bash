# Bash completion for txtcip-cli.
_txtcip_cli() {
  local cur prev command
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  if ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W 'encrypt restore check help --help --version' -- "$cur")
    return
  fi
  command=${COMP_WORDS[1]}
  if [[ $command == help ]]; then
    ((COMP_CWORD == 2)) && mapfile -t COMPREPLY < <(compgen -W 'encrypt restore check' -- "$cur")
    return
  fi
  case $prev in
    -o)
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return
      ;;
    --password-file)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    --password-fd)
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    case $command in
      check) mapfile -t COMPREPLY < <(compgen -W '--json --password-file --password-fd --help' -- "$cur") ;;
      *) mapfile -t COMPREPLY < <(compgen -W '-r -f -q -o --json --password-file --password-fd --help' -- "$cur") ;;
    esac
    return
  fi
  # Sources for encrypt, .CIP files for the others, and folders to walk.
  case $command in
    encrypt) mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
    *) mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.[Cc][Ii][Pp]' -- "$cur") ;;
  esac
}
complete -o filenames -F _txtcip_cli txtcip-cli
