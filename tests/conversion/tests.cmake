# conversion engine tests
