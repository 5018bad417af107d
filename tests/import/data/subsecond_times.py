# Writes subsecond_times.csv: date-times with fractions of a second below the
# millisecond (microseconds, some nanoseconds) and, beside each, the Modified
# Julian Date of its instant as pandas reads it, the nearest double of the
# exact instant (Python's fractions: float() of a Fraction rounds once).
# Run with a python3 that has pandas:  python3 subsecond_times.py [rows] [file]
import random
import sys
from datetime import datetime, timedelta
from fractions import Fraction

import pandas as pd

rows = int(sys.argv[1]) if len(sys.argv) > 1 else 2000
out = sys.argv[2] if len(sys.argv) > 2 else "subsecond_times.csv"
rng = random.Random(61)
epoch = datetime(1970, 1, 1)
with open(out, "w") as f:
    f.write("time,mjd\n")
    for i in range(rows):
        # 1900 to 2262 (pandas' range): MJDs of a double's 0.1 to 1.2 us.
        t = datetime(1900, 1, 1) + timedelta(seconds=rng.randrange(0, 362 * 365 * 86400))
        digits = 9 if i % 10 == 9 else 6
        frac = rng.randrange(0, 10 ** digits)
        text = t.strftime("%Y-%m-%d %H:%M:%S") + "." + str(frac).zfill(digits)
        ns = pd.Timestamp(text).value  # nanoseconds since 1970-01-01
        # The same instant without pandas.
        assert ns == ((t - epoch) // timedelta(seconds=1)) * 10**9 + frac * 10 ** (9 - digits)
        mjd = Fraction(ns, 86400 * 10**9) + 40587
        f.write("%s,%r\n" % (text, float(mjd)))
