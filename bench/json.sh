#!/bin/sh
# Read + pretty-print throughput of the JSON layer on a generated 50 MB document (Google
# Benchmark, goal >= 200 MB/s), then, when `zentrio format` handles JSON, the whole process on
# the same kind of file against `jq .` and `python3 -m json.tool`. Builds in release mode into
# build-bench and writes its input to bench/out.
set -eu

. "$(dirname "$0")/common.sh"
out="$root/bench/out/json"

need hyperfine hyperfine
need jq jq
need python3 python3

build_bench json_bench
"$root/build-bench/bench/json_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

build_bench zentrio
zentrio="$root/build-bench/zentrio"
mkdir -p "$out"
if [ ! -s "$out/data.json" ]; then
  python3 - "$out/data.json" <<'PY'
import random, sys
rnd = random.Random(5)
words = ["cliente", "pedido", "ação", "produto", "São Paulo", "fatura", "estoque", "中文", "linha"]
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("[")
    size, i = 1, 0
    while size < 50_000_000:
        s = ("," if i else "") + ('{"id":%d,"nome":"%s %d","valor":%d.%02d,"ativo":%s,"tags":["%s","%s"],'
             '"endereco":{"rua":"Rua \\"%s\\"","numero":%d,"obs":null},"itens":[%d,%d,%d]}'
             % (i, rnd.choice(words), i, rnd.randint(0, 99999), rnd.randint(0, 99),
                "true" if i % 2 else "false", rnd.choice(words), rnd.choice(words),
                rnd.choice(words), rnd.randint(1, 9999), i, i * 2, i * 3))
        f.write(s)
        size += len(s.encode("utf-8"))
        i += 1
    f.write("]\n")
PY
fi
if ! "$zentrio" format "$out/data.json" >/dev/null 2>&1; then
  echo "zentrio format does not handle JSON yet; skipping the process comparison"
  exit 0
fi
hyperfine --warmup 1 --runs 5 --export-csv "$out/json.csv" \
  -n zentrio "$zentrio format '$out/data.json'" \
  -n jq "jq . '$out/data.json'" \
  -n python-json-tool "python3 -m json.tool '$out/data.json'"
awk -F, 'NR > 1 { name[NR] = $1; mean[$1] = $2 }
  END { for (i = 3; i in name; i++)
          printf "zentrio %.3f s, %s %.3f s, %s/zentrio %.2fx\n",
                 mean["zentrio"], name[i], mean[name[i]], name[i], mean[name[i]] / mean["zentrio"] }' "$out/json.csv"
