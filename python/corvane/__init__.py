"""Corvane: optimisation models written in Python, compiled into zelqa.v1 instances."""

from corvane._corvane import *  # noqa: F401,F403  (the names listed in _corvane.__all__)
from corvane._corvane import __version__  # noqa: F401
from corvane._corvane._core import *  # noqa: F401,F403  (the class module's public names)
