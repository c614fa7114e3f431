"""Run as a script in a fresh process by test_zelqa_handover.py: reads encoded instances with zelqa.v1 alone, with
corvane's extension module made unimportable, and prints one JSON object: which helpers of the extension the
package found, what each file's instance shows (zelqa_exposed.exposed) read from its bytes and decoded eagerly,
and the texts of the errors that assigning and deleting field attributes raise (zelqa_exposed.refusals).

Usage: zelqa_without_extension.py INSTANCE_BYTES_PATH...
"""

import json
import sys

sys.modules["corvane"] = None  # the import of corvane and of corvane._corvane fails
import zelqa.v1 as zv1  # noqa: E402

from zelqa_exposed import exposed, refusals  # noqa: E402


def main():
    shown = []
    for path in sys.argv[1:]:
        with open(path, "rb") as f:
            data = f.read()
        shown.append([exposed(zv1.Instance._from_trusted_bytes(data)), exposed(zv1.Instance.from_bytes(data))])
    helpers = {"field descriptor": zv1._NativeField is not None, "field runs": zv1._field_runs is not None}
    print(json.dumps({"helpers": helpers, "shown": shown, "refusals": refusals()}))


if __name__ == "__main__":
    main()
