#!/bin/sh
# Times `zentrio format` on generated documents against the tools a user would otherwise
# reach for: 50 MB of JSON against `jq .` and `python3 -m json.tool`, 50 MB of XML against
# `xmllint --format`, 50 MB of CSV against a Python csv read-and-write script, and a 4 MiB
# AdvPL source alone (goal: 100 MB/s or more). Builds zentrio in release mode into
# build-bench and writes its inputs to bench/out.
set -eu

. "$(dirname "$0")/common.sh"
out="$root/bench/out/format"

need hyperfine hyperfine
need jq jq
need xmllint libxml2-utils
need python3 python3

build_bench zentrio
zentrio="$root/build-bench/zentrio"

mkdir -p "$out"
python3 - "$out" <<'PY'
import os, random, sys
out = sys.argv[1]
rnd = random.Random(5)
target = 50 * 1000 * 1000
words = ["cliente", "pedido", "ação", "produto", "São Paulo", "fatura", "estoque", "中文", "linha"]

def write_until(name, head, piece, tail, size):
    path = os.path.join(out, name)
    if os.path.exists(path) and os.path.getsize(path) >= size:
        return
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(head)
        written, i = len(head), 0
        while written < size:
            s = piece(i)
            f.write(s)
            written += len(s.encode("utf-8"))
            i += 1
        f.write(tail)

def json_item(i):
    sep = "," if i else ""
    return (sep + '{"id":%d,"nome":"%s %d","valor":%d.%02d,"ativo":%s,"tags":["%s","%s"],'
            '"endereco":{"rua":"Rua \\"%s\\"","numero":%d,"obs":null},"itens":[%d,%d,%d]}'
            % (i, rnd.choice(words), i, rnd.randint(0, 99999), rnd.randint(0, 99),
               "true" if i % 2 else "false", rnd.choice(words), rnd.choice(words),
               rnd.choice(words), rnd.randint(1, 9999), i, i * 2, i * 3))
write_until("data.json", "[", json_item, "]\n", target)

def xml_item(i):
    return ('<registro id="%d"   tipo="%s">\n<nome>%s %d</nome><valor moeda="BRL">%d.%02d</valor>\n'
            '<!-- item %d --><itens><item n="1"/><item   n="2" /></itens><obs>  %s  </obs></registro>\n'
            % (i, rnd.choice(words), rnd.choice(words), i, rnd.randint(0, 99999), rnd.randint(0, 99),
               i, rnd.choice(words)))
write_until("data.xml", '<?xml version="1.0" encoding="UTF-8"?>\n<dados>\n', xml_item, "</dados>\n", target)

def csv_item(i):
    return ('%d;"%s %d";%d,%02d;"diz ""%s""";%s;"linha\nquebrada"\n'
            % (i, rnd.choice(words), i, rnd.randint(0, 99999), rnd.randint(0, 99), rnd.choice(words),
               rnd.choice(words)))
write_until("data.csv", "id;nome;valor;obs;cidade;texto\n", csv_item, "", target)

routine = """User Function Rot%d(nA, nB)
Local nX := 0   
Local cTexto := "If ainda nao fecha"   
If nA > nB
nX := nA + ;
      nB
ElseIf nA < nB
Do Case
Case nA == 1
ConOut('um') // comentario
Otherwise
ConOut("outro")
EndCase
Else
While nX < 10
nX++
EndDo
EndIf
/* bloco
   de comentario */
Return nX

"""
write_until("fonte.prw", "#include \"protheus.ch\"\n\n", lambda i: routine % i, "", 4 * 1024 * 1024)
PY

cat > "$out/csv_roundtrip.py" <<'PY'
import csv, sys
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f, delimiter=";"))
w = csv.writer(sys.stdout, delimiter=";", lineterminator="\n")
w.writerows(rows)
PY

for f in data.json data.xml data.csv fonte.prw; do
  printf '%-10s %s bytes\n' "$f" "$(wc -c < "$out/$f")"
done

hyperfine --warmup 1 --runs 5 --export-csv "$out/json.csv" \
  -n zentrio "$zentrio format '$out/data.json'" \
  -n jq "jq . '$out/data.json'" \
  -n python-json-tool "python3 -m json.tool '$out/data.json'"
hyperfine --warmup 1 --runs 5 --export-csv "$out/xml.csv" \
  -n zentrio "$zentrio format '$out/data.xml'" \
  -n xmllint "xmllint --format '$out/data.xml'"
hyperfine --warmup 1 --runs 5 --export-csv "$out/csv.csv" \
  -n zentrio "$zentrio format '$out/data.csv'" \
  -n python-csv "python3 '$out/csv_roundtrip.py' '$out/data.csv'"
hyperfine --warmup 2 --runs 20 --export-csv "$out/source.csv" \
  -n zentrio "$zentrio format '$out/fonte.prw'"

ratios() {
  awk -F, -v kind="$1" 'NR > 1 { name[NR] = $1; mean[$1] = $2 }
    END { for (i = 3; i in name; i++)
            printf "%s: zentrio %.3f s, %s %.3f s, %s/zentrio %.2fx\n",
                   kind, mean["zentrio"], name[i], mean[name[i]], name[i], mean[name[i]] / mean["zentrio"] }' "$2"
}
echo
ratios json "$out/json.csv"
ratios xml "$out/xml.csv"
ratios csv "$out/csv.csv"
size=$(wc -c < "$out/fonte.prw")
awk -F, -v size="$size" 'NR == 2 { printf "source: zentrio %.3f s for %d bytes, %.0f MB/s (goal >= 100)\n",
  $2, size, size / $2 / 1e6 }' "$out/source.csv"
