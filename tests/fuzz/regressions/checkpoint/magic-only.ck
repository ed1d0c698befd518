zelcalc-sim checkpoint
