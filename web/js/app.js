// placeholder until the bootstrap exists
