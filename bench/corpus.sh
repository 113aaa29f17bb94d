# The benchmark corpus, shared by the bench scripts (source this file):
# the .html pages of three Debian manuals, about 2,400 pages in folders.
#   verdalo_corpus_packages          installs the documentation packages that are missing
#                                    (bench/install-packages installs them with the rest)
#   verdalo_make_corpus DIR          copies the pages into DIR (once; DIR/.complete marks it done)

verdalo_corpus_packages() { # [extra package ...]
  local packages=(python3.11-doc python-django-doc postgresql-doc-15 "$@")
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

verdalo_make_corpus() { # DIR
  local corpus src dest
  corpus=$(realpath -m "$1")
  [ -f "$corpus/.complete" ] && return 0
  rm -rf "$corpus"
  for src in /usr/share/doc/python3.11/html /usr/share/doc/python-django-doc/html \
             /usr/share/doc/postgresql-doc-15/html; do
    dest=$corpus/$(basename "$(dirname "$src")")
    mkdir -p "$dest"
    (cd "$src" && find . -type f -name '*.html' -print0 | xargs -0 cp --parents -t "$dest")
  done
  touch "$corpus/.complete"
}
