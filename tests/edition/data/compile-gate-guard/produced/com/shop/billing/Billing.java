package com.shop.billing;

public class Billing extends nl.runtime.Module {
    public void printTotals() {}
}
