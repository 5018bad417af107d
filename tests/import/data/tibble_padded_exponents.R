# Writes tibble_padded_exponents.txt: a tibble's print() whose column of
# exponents from e-9 to e+12 pads them ("1.5 e- 9", "4   e+12"), and whose
# texts hold blanks only in rows after the first ones ("Ciudad de México",
# "東京 都庁"). Every value has at most three significant digits, so the
# print shows it whole. Run:  Rscript tibble_padded_exponents.R
library(tibble)
df <- tibble(id = 1:12,
  city = c("Lyon", "Oslo", "Bergen", "Nice", "Graz", "Turku", "Brno", "Pisa", "Riga", "Ciudad de México",
           "東京 都庁", "Bonn"),
  e3 = c(0.5, 1.25, 2.25, -1, 300, 0.125, 7, 8, 9, 0.009, 2.5, 3),
  big = c(1.5e-9, -2.5e8, 4e12, 7, -3.25e-5, 1e6, 1, 2, 3, -2.5e8, 4e12, 5))
sink("tibble_padded_exponents.txt")
print(df, n = 20)
sink()
