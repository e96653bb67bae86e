MODEL transit
-- Zrodlo napiecia GPR dla ATP/EMTP z wynikow programu FFTSES (CDEGS).
-- Probki punktu 1 trafiaja do tablicy W[1..512] w sekcji INIT.
DATA  dtc  {dflt: 1.0E-7}   -- krok czasowy CDEGS [s]
      kmax {dflt: 512}      -- liczba miejsc w tablicy W
OUTPUT u                    -- napiecie przekazywane do jadra ATP
VAR   u, k, tk, ra
      W[1..512]
HISTORY u {dflt: 0}
INIT
  u  := 0
  k  := 1
  tk := 0
  ra := 0
  FOR i := 1 TO kmax DO
    W[i] := 0
  ENDFOR
  -- ponizej probki z pliku FT*.F85: wiersze W[n]:=wartosc, n = 1..512,
  -- wstawiane przez kreator (wartosci w woltach)
ENDINIT
EXEC
  -- przedzial tablicy danych dla chwili t
  k := trunc(t / dtc) + 1
  IF k >= kmax THEN
    u := W[kmax]
  ELSE
    tk := (k - 1) * dtc
    -- interpolacja wykladnicza miedzy probkami tego samego znaku
    IF W[k] * W[k+1] > 0 THEN
      ra := W[k+1] / W[k]
      u  := W[k] * ra ** ((t - tk) / dtc)
    ELSE
      u  := W[k] + (W[k+1] - W[k]) * (t - tk) / dtc
    ENDIF
  ENDIF
ENDEXEC
ENDMODEL
