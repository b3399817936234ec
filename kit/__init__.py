"""Checks programs against matrix-search's dialogue, case by case.

    python3 matrix-search-check-VERSION.py [options] PROGRAM...

python3 matrix-search-check-VERSION.py --help tells the rest.
"""
