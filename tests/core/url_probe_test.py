"""orv-url-probe speaks its protocol: a few entries of the web-platform-tests
URL table, sent as JSON lines (a lone surrogate among them), come back entry
for entry, and a line that is no request gets an error. The whole table is
url_wpt_test's."""
import json
import subprocess
import sys

FIELDS = ("href", "origin", "protocol", "username", "password", "host", "hostname", "port", "pathname",
          "search", "hash")

# The table's entries to send, by input and base: tabs and newlines, lone
# surrogates (the table's \uD801\uDFFE is a pair, U+107FE), a NUL, a null
# base, an IDNA host, a blob: origin.
SENT = (
    ("http://example\t.\norg", "http://example.org/foo/bar"),
    ("http://example.com/\ud800\U000107fe\udfff\ufdd0\ufdcf\ufdef\ufdf0\ufffe\uffff"
     "?\ud800\U000107fe\udfff\ufdd0\ufdcf\ufdef\ufdf0\ufffe\uffff", "about:blank"),
    ("sc://a\u0000b/", "about:blank"),
    ("#", None),
    ("https://fa\u00df.ExAmPlE/", "about:blank"),
    ("blob:https://example.com:443/", "about:blank"),
)


def main(probe, table_path):
    with open(table_path, encoding="utf-8") as f:
        table = [e for e in json.load(f) if isinstance(e, dict) and "input" in e]
    entries = [next(e for e in table if (e["input"], e.get("base")) == sent) for sent in SENT]
    # ensure_ascii keeps lone surrogates as \uD800 escapes, as a browser's
    # test harness would hand them over.
    request = "".join(json.dumps([e["input"], e.get("base")]) + "\n" for e in entries)
    request += "not json\n"
    out = subprocess.run([probe], input=request, capture_output=True, text=True, check=True).stdout
    answers = [json.loads(line) for line in out.splitlines()]
    assert len(answers) == len(entries) + 1, (len(answers), len(entries))
    assert "error" in answers[-1], answers[-1]
    wrong = []
    for entry, got in zip(entries, answers):
        if entry.get("failure"):
            expected = {"failure": True}
        else:
            expected = {k: entry[k] for k in FIELDS if k in entry}
            got = {k: got.get(k) for k in expected}
        if got != expected:
            wrong.append((entry["input"], entry.get("base"), got, expected))
    for w in wrong:
        print("wrong: %r against %r: got %r, expected %r" % w)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
