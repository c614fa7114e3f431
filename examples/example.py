"""A first look at Corvane: import the package and show what it is."""

import corvane


def main() -> None:
    print(f"corvane {corvane.__version__}")
    # Once expressions can be printed, build a small model here and print
    # its expression tree.


if __name__ == "__main__":
    main()
