#!/bin/sh
# Times `zentrio update-manifest` against the small Python script a release engineer would
# otherwise write for the same job (list the signed packages, map names to platforms, write
# latest.json and latest-beta.json), on a generated release folder of 3000 signed packages
# plus unsigned files. Builds zentrio in release mode into build-bench and writes its input
# to bench/out.
set -eu

. "$(dirname "$0")/common.sh"
out="$root/bench/out"
rel="$out/manifest-release"
count=3000

need hyperfine hyperfine
need python3 python3

build_bench zentrio
zentrio="$root/build-bench/zentrio"

mkdir -p "$out"
if [ ! -f "$rel/.generated-$count" ]; then
  rm -rf "$rel"
  mkdir -p "$rel"
  # Each step makes one package of a rotating kind with a 400-byte signature beside it, and
  # every fifth step an unsigned log file as well.
  python3 - "$rel" "$count" <<'EOF'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
kinds = ["_x64-setup.exe", "_arm64-setup.exe", "_aarch64.app.tar.gz", "_x64.app.tar.gz",
         "_amd64.AppImage", "_aarch64.AppImage.tar.gz", ".app.tar.gz", "_x64_pt-BR.msi"]
sig = "dW50cnVzdGVkIGNvbW1lbnQ6" * 16 + "\n"
for i in range(count):
    name = os.path.join(folder, "Zentrio IDE %d%s" % (i, kinds[i % len(kinds)]))
    open(name, "wb").write(b"pkg")
    open(name + ".sig", "w").write(sig)
    if i % 5 == 0:
        open(os.path.join(folder, "build-%d.log" % i), "w").write("log")
EOF
  touch "$rel/.generated-$count"
fi

cat >"$out/manifest.py" <<'EOF'
import datetime, json, os, sys, urllib.parse
folder, version, base = sys.argv[1], sys.argv[2].lstrip("v"), sys.argv[3].rstrip("/")
platforms = {}
for name in sorted(os.listdir(folder)):
    if not name.endswith(".sig"):
        continue
    pkg = name[:-4]
    if not os.path.isfile(os.path.join(folder, pkg)):
        continue
    low = pkg.lower()
    arm = "aarch64" in low or "arm64" in low
    x86 = "x86_64" in low or "x64" in low or "amd64" in low
    if low.endswith(".app.tar.gz"):
        keys = ["darwin-aarch64"] if arm and not x86 else ["darwin-x86_64"] if x86 and not arm \
            else ["darwin-aarch64", "darwin-x86_64"]
    elif low.endswith((".exe", ".msi")):
        keys = ["windows-aarch64" if arm else "windows-x86_64"]
    elif low.endswith((".appimage", ".appimage.tar.gz")):
        keys = ["linux-aarch64" if arm else "linux-x86_64"]
    else:
        continue
    sig = open(os.path.join(folder, name), encoding="utf-8").read().strip()
    url = base + "/" + urllib.parse.quote(pkg, safe="-._~")
    for key in keys:
        platforms[key] = {"signature": sig, "url": url}
manifest = {"version": version, "notes": "",
            "pub_date": datetime.datetime.utcnow().strftime("%Y-%m-%dT%H:%M:%SZ"),
            "platforms": platforms}
text = json.dumps(manifest, indent=2, ensure_ascii=False) + "\n"
for target in ["latest-beta.json"] + ([] if "-" in version.split("+")[0] else ["latest.json"]):
    open(os.path.join(folder, target), "w", encoding="utf-8").write(text)
EOF

"$zentrio" update-manifest "$rel" --version v1.2.3 --base-url https://dl.example.com/r/

hyperfine --warmup 3 --runs 30 --export-csv "$out/manifest.csv" \
  -n zentrio "$zentrio update-manifest '$rel' --version v1.2.3 --base-url https://dl.example.com/r/" \
  -n python "python3 '$out/manifest.py' '$rel' v1.2.3 https://dl.example.com/r/"

awk -F, 'NR > 1 { mean[$1] = $2 }
  END { printf "zentrio %.4f s, python %.4f s, ratio zentrio/python %.2f\n",
        mean["zentrio"], mean["python"], mean["zentrio"] / mean["python"] }' "$out/manifest.csv"
