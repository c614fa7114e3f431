"""A first look at Corvane: import the package and show what it is."""

import corvane


def main() -> None:
    print(f"corvane {corvane.__version__}")
    # Expressions reach Python with the expression classes; until then the
    # small tree is printed by examples/tree_demo.cpp (run by `make example`).


if __name__ == "__main__":
    main()
