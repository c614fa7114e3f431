"""Expected texts of coded errors, shared by the test modules."""

BASE = "https://docs.corvane.dev"
CHAT = "https://discord.gg/corvane"
HINT = "Hint: You can read the description and possible fix at "
REPORT = ("This is a bug in Corvane - please report it to the developers in community Discord (" + CHAT
          + ") with the full error output.")


def doc_url(code):
    return f"{BASE}/en/stable/error_codes/error/{code}.html"


def fault_text(context):
    """The full text of the coded internal error E-IE0100 for `context`."""
    return (f"error[E-IE0100] Internal error: {context}.\n\n{REPORT}\n\n" + HINT + doc_url("E-IE0100"))
