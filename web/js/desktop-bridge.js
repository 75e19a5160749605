// placeholder until the host bridge exists
