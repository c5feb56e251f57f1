package com.shop;

public class Top {}
