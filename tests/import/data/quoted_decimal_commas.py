# Writes quoted_decimal_commas.csv as pandas writes a frame for a spreadsheet
# of a decimal-comma locale: commas between fields, the numbers with decimal
# commas and so in quotes, a byte-order mark and CR LF. Column a shows its
# decimal comma ("-12,5"); column c never does ("22,625" may group thousands).
# Prints what pandas reads back with decimal=",".
# Run with a python3 that has pandas:  python3 quoted_decimal_commas.py
import pandas as pd

df = pd.DataFrame({
    "t": [1, 2, 3, 4, 5],
    "a": [22.625, -12.5, 999.625, 1005.5, 0.125],
    "n": [1250, -3, 7, 40, 5],
    "c": [22.625, 999.625, 4.125, -3.375, 2.875],
})
df.to_csv("quoted_decimal_commas.csv", decimal=",", index=False, encoding="utf-8-sig", lineterminator="\r\n")
print(pd.read_csv("quoted_decimal_commas.csv", decimal=",", encoding="utf-8-sig").to_string())
