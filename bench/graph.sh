#!/bin/sh
# Times `zentrio graph` against `git log --graph --oneline` on a generated repository of
# 100000 commits with frequent merges (three long-lived branches merged into main again and
# again). Builds zentrio in release mode into build-bench and writes its input to bench/out.
set -eu

. "$(dirname "$0")/common.sh"
out="$root/bench/out"
repo="$out/graph-repo"
count=100000

need hyperfine hyperfine
need git git

build_bench zentrio
zentrio="$root/build-bench/zentrio"

mkdir -p "$out"
if [ ! -f "$repo/.generated-$count" ]; then
  rm -rf "$repo"
  git init -q -b main "$repo"
  # One commit per step, one minute apart: every third step goes to one of three feature
  # branches, every seventh merges a feature branch into main, the rest extend main.
  awk -v n="$count" 'BEGIN {
    main = 0; f[0] = 0; f[1] = 0; f[2] = 0; mark = 0
    for (s = 1; s <= n; s++) {
      mark++; t = 1600000000 + s * 60
      if (s % 3 == 0 && main > 0) {
        k = int(s / 3) % 3; ref = "refs/heads/feature" k
        parent = f[k] ? f[k] : main; f[k] = mark
      } else {
        ref = "refs/heads/main"; parent = main; main = mark
      }
      msg = "commit " s
      printf "commit %s\nmark :%d\nauthor Dev <dev@example.com> %d +0000\n", ref, mark, t
      printf "committer Dev <dev@example.com> %d +0000\ndata %d\n%s\n", t, length(msg), msg
      if (parent) printf "from :%d\n", parent
      m = int(s / 21) % 3
      if (ref == "refs/heads/main" && s % 7 == 0 && f[m]) printf "merge :%d\n", f[m]
      printf "M 644 inline f%d.txt\ndata %d\n%s\n\n", s % 50, length(msg), msg
    }
  }' | git -C "$repo" fast-import --quiet
  git -C "$repo" checkout -q main
  touch "$repo/.generated-$count"
fi
echo "commits in main's history: $(git -C "$repo" rev-list --count main)"
"$zentrio" graph "$repo" "$count" | tail -n 1

hyperfine --warmup 2 --runs 10 --export-csv "$out/graph.csv" \
  -n zentrio "$zentrio graph '$repo' $count" \
  -n git "git -C '$repo' log --graph --oneline -n $count"

awk -F, 'NR > 1 { mean[$1] = $2 }
  END { printf "zentrio %.3f s, git %.3f s, ratio zentrio/git %.2f (goal <= 1.20)\n",
        mean["zentrio"], mean["git"], mean["zentrio"] / mean["git"] }' "$out/graph.csv"
