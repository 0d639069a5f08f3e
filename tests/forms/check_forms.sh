#!/usr/bin/env bash
# Makes the form descriptions again from the tables in make_forms.py, into a folder of its own,
# and compares them byte for byte with the committed .ui files the build compiles: a table changed
# without running the script, or a form edited by hand (in Designer, say), fails here.
#
# usage: check_forms.sh <python3> <resources-folder>
set -euo pipefail

python=${1:?usage: check_forms.sh <python3> <resources-folder>}
resources=${2:?usage: check_forms.sh <python3> <resources-folder>}

made=$(mktemp -d)
trap 'rm -rf "$made"' EXIT
"$python" "$resources/make_forms.py" "$made"

shopt -s nullglob
status=0
for form in "$made"/*.ui; do
    name=${form##*/}
    if [ ! -f "$resources/$name" ]; then
        echo "forms: make_forms.py makes $name, which is not committed"
        status=1
    elif ! cmp -s "$resources/$name" "$form"; then
        echo "forms: the committed $name is not what make_forms.py makes:"
        diff -u "$resources/$name" "$form" | head -n 60 || true
        status=1
    fi
done
for form in "$resources"/*.ui; do
    name=${form##*/}
    if [ ! -f "$made/$name" ]; then
        echo "forms: $name is committed, but make_forms.py does not make it"
        status=1
    fi
done
exit $status
