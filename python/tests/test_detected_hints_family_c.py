"""A quarter of the seeded family with and without constraint detection (detected_hints_family.py)."""

import pytest

import detected_hints_family as family


@pytest.mark.no_refleak(reason="1,200 compilations a run; test_detected_hints.py checks detection's references")
def test_detection_adds_only_sound_hints():
    family.check_seeds(family.quarter(2))
