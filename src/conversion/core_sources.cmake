# target_sources(tulvex_core PRIVATE conversion/...) for the engine
