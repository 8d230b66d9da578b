# Sourced by the scripts whose steps need root now and then (installing packages, the system's Firebird
# aliases): such a step runs as it is for root and through sudo for another user, saying so; when this
# account can do neither, the calling script says what to run as root.

# True when this account can run commands as root: root itself, or sudo allowed (asking for the password if
# it must). REASON says why, before sudo asks.
peutDevenirRoot() {
  [ "$(id -u)" -eq 0 ] && return 0
  command -v sudo >/dev/null || return 1
  echo "$1 : droits d'administrateur nécessaires, demandés par sudo." >&2
  sudo -v
}

# Runs the command as root, once peutDevenirRoot said it can.
commeRoot() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
