"""The program configuring runs on ORV_FRONTEND_URL accepts exactly the
addresses the parser reads as https with the path /admin and nothing more,
and prints the form the program will use."""
import subprocess
import sys

CASES = [
    # (text, accepted, printed href or None)
    ("https://orv.marrowby.example/admin", True, "https://orv.marrowby.example/admin"),
    ("https://ORV.Marrowby.example:443/admin", True, "https://orv.marrowby.example/admin"),
    ("https:orv.marrowby.example/admin", True, "https://orv.marrowby.example/admin"),
    ("https://127.0.0.1:8443/admin", True, "https://127.0.0.1:8443/admin"),
    ("https://[::1]:8443/admin", True, "https://[::1]:8443/admin"),
    ("https://b\u00fccher.example/admin", True, "https://xn--bcher-kva.example/admin"),
    ("http://orv.marrowby.example/admin", False, None),
    ("https://orv.marrowby.example/admin/", False, None),
    ("https://orv.marrowby.example/admin?x", False, None),
    ("https://orv.marrowby.example/admin#x", False, None),
    ("https://user@orv.marrowby.example/admin", False, None),
    ("https://a b/admin", False, None),
    ("https://1.2.3.256/admin", False, None),
    ("https://orv.marrowby.example:99999/admin", False, None),
    ("https:///admin", False, None),  # the host would be "admin"
]


def main(check):
    wrong = []
    for text, accepted, href in CASES:
        run = subprocess.run([check, text], capture_output=True, text=True)
        if (run.returncode == 0) != accepted or (href is not None and run.stdout != href):
            wrong.append((text, run.returncode, run.stdout))
    for w in wrong:
        print("wrong: %r exited %d, printed %r" % w)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
