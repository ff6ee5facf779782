(setq lib (quote loaded))
